// Entry points of the drawing, text, particle, effect and high-score modules that the
// action built-ins call and that those modules do not offer yet. Each has a placeholder body in
// Function_Action_Links.cpp that does nothing and answers "none" (-1, false or 0); the placeholder is
// removed when its module provides the entry.
#pragma once
#include <cstdint>

#include "engine/assets/Text/Graphics_Text.h"
#include "engine/assets/Particle/Particle.h"

#include "engine/audio/Audio.h"
#include "engine/audio/CD_Audio.h"

