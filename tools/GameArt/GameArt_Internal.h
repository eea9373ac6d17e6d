// Shared drawing pieces of the game's pictures and the painters of each family of sprites.
#pragma once
#include <string>

#include "tools/GameArt/GameArt.h"

namespace art {
// A rounded panel with a blue edge; bright panels get the light edge.
void Panel(ArtCanvas& c, double x0, double y0, double x1, double y1, bool bright, double radius = 4);
// A panel over the whole canvas with a centred caption.
void Button(ArtCanvas& c, const std::string& caption, bool bright, int textSize);
// An arrow pointing along (dx, dy) (one of the four directions), centred on (cx, cy), of the given length.
void Arrow(ArtCanvas& c, double cx, double cy, double dx, double dy, double length, double width, uint32_t colour);
// The robots, shared by the level world, the editor and the icons.
void RobotA(ArtCanvas& c, double x, double y, bool facingLeft, double sink);
void RobotB(ArtCanvas& c, double x, double y, double size, uint32_t body);
// A gate symbol (AND, OR, XOR, NOT, NAND, NOR, XNOR) in a box from (x0, y0) to (x1, y1).
void GateSymbol(ArtCanvas& c, const std::string& kind, double x0, double y0, double x1, double y1, uint32_t line,
                uint32_t fill);
void Bolt(ArtCanvas& c, double cx, double cy, double size, uint32_t colour);

// Each painter draws the sprite and gives true when the name is one of its family.
bool PaintCircuit(const std::string& name, int frame, ArtCanvas& c);
bool PaintWorld(const std::string& name, int frame, ArtCanvas& c);
bool PaintMenus(const std::string& name, int frame, ArtCanvas& c);
}  // namespace art
