// The particle family of built-ins: particle types, systems and their emitters.
#pragma once

// Registers the family's built-ins from its one table.
void InitParticleFunctions();
