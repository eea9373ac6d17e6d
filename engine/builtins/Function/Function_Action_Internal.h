// What the files of the Action family share: the built-ins its one table registers, the argument
// readers with the relative flag, and the action particle slots.
#pragma once
#include <cstdint>

#include "engine/core/Base/Value.h"
#include "engine/code/Code_Function.h"

class CInstance;

// Argument i as a real (0 for a value that is no number), rounded (halves to even), or as a flag.
double Action_Real(const SValue* args, int32_t i);
int32_t Action_Round(const SValue* args, int32_t i);
bool Action_Flag(const SValue* args, int32_t i);
bool Action_Relative();
// A position argument made relative to the instance when the flag is set.
float Action_X(CInstance* self, const SValue* args, int32_t i);
float Action_Y(CInstance* self, const SValue* args, int32_t i);
// A value added to current when the flag is set.
double Action_Value(double current, const SValue* args, int32_t i);
// Reports a non-fatal run-time error.
void Action_Report(const char* message);
// A comparison code of the counter tests: 1 smaller, 2 larger, else equal.
bool Action_Compare(double value, double argument, int32_t comparison);

// The particle state and its slots (slot indices outside 0 to 15 have no slot: null).
struct SActionParticles {
  int32_t system;
  int32_t types[16];
  int32_t emitters[16];
};
SActionParticles& Action_Particles();
int32_t* Action_TypeSlot(int32_t slot);
int32_t* Action_EmitterSlot(int32_t slot);
void Action_SetVideoFullScreen(bool fullScreen);

// Motion and position.
BUILTIN(F_ActionMove);
BUILTIN(F_ActionSetMotion);
BUILTIN(F_ActionSetHSpeed);
BUILTIN(F_ActionSetVSpeed);
BUILTIN(F_ActionReverseXDir);
BUILTIN(F_ActionReverseYDir);
BUILTIN(F_ActionSetGravity);
BUILTIN(F_ActionSetFriction);
BUILTIN(F_ActionMovePoint);
BUILTIN(F_ActionMoveTo);
BUILTIN(F_ActionMoveStart);
BUILTIN(F_ActionMoveRandom);
BUILTIN(F_ActionSnap);
BUILTIN(F_ActionWrap);
BUILTIN(F_ActionMoveContact);
BUILTIN(F_ActionBounce);
BUILTIN(F_ActionPath);
BUILTIN(F_ActionPathEnd);
BUILTIN(F_ActionPathPosition);
BUILTIN(F_ActionPathSpeed);
BUILTIN(F_ActionLinearStep);
BUILTIN(F_ActionPotentialStep);
// Instances and sprites.
BUILTIN(F_ActionCreateObject);
BUILTIN(F_ActionCreateObjectMotion);
BUILTIN(F_ActionCreateObjectRandom);
BUILTIN(F_ActionChangeObject);
BUILTIN(F_ActionKillObject);
BUILTIN(F_ActionKillPosition);
BUILTIN(F_ActionSetSprite);
BUILTIN(F_ActionSpriteSet);
BUILTIN(F_ActionSpriteTransform);
BUILTIN(F_ActionSpriteColor);
// Sounds, rooms, time and game.
BUILTIN(F_ActionSound);
BUILTIN(F_ActionEndSound);
BUILTIN(F_ActionIfSound);
BUILTIN(F_ActionAnotherRoom);
BUILTIN(F_ActionCurrentRoom);
BUILTIN(F_ActionPreviousRoom);
BUILTIN(F_ActionNextRoom);
BUILTIN(F_ActionIfPreviousRoom);
BUILTIN(F_ActionIfNextRoom);
BUILTIN(F_ActionSetAlarm);
BUILTIN(F_ActionSleep);
BUILTIN(F_ActionSetTimeline);
BUILTIN(F_ActionSetTimelinePosition);
BUILTIN(F_ActionSetTimelineSpeed);
BUILTIN(F_ActionTimelineSet);
BUILTIN(F_ActionTimelineStart);
BUILTIN(F_ActionTimelinePause);
BUILTIN(F_ActionTimelineStop);
BUILTIN(F_ActionEndGame);
BUILTIN(F_ActionRestartGame);
BUILTIN(F_ActionSaveGame);
BUILTIN(F_ActionLoadGame);
BUILTIN(F_ActionReplaceSprite);
BUILTIN(F_ActionReplaceSound);
BUILTIN(F_ActionReplaceBackground);
// Tests and control.
BUILTIN(F_ActionIf);
BUILTIN(F_ActionIfEmpty);
BUILTIN(F_ActionIfCollision);
BUILTIN(F_ActionIfNumber);
BUILTIN(F_ActionIfObject);
BUILTIN(F_ActionIfQuestion);
BUILTIN(F_ActionIfDice);
BUILTIN(F_ActionIfMouse);
BUILTIN(F_ActionIfAligned);
BUILTIN(F_ActionExecuteScript);
BUILTIN(F_ActionInherited);
BUILTIN(F_ActionIfVariable);
// Score, lives and health.
BUILTIN(F_ActionSetScore);
BUILTIN(F_ActionIfScore);
BUILTIN(F_ActionDrawScore);
BUILTIN(F_ActionSetLife);
BUILTIN(F_ActionIfLife);
BUILTIN(F_ActionDrawLife);
BUILTIN(F_ActionDrawLifeImages);
BUILTIN(F_ActionSetHealth);
BUILTIN(F_ActionIfHealth);
BUILTIN(F_ActionDrawHealth);
BUILTIN(F_ActionSetCaption);
BUILTIN(F_ActionHighscoreShow);
BUILTIN(F_ActionHighscoreClear);
// Drawing.
BUILTIN(F_ActionDrawSprite);
BUILTIN(F_ActionDrawBackground);
BUILTIN(F_ActionDrawText);
BUILTIN(F_ActionDrawTextTransformed);
BUILTIN(F_ActionDrawVariable);
BUILTIN(F_ActionDrawRectangle);
BUILTIN(F_ActionDrawGradientHor);
BUILTIN(F_ActionDrawGradientVert);
BUILTIN(F_ActionDrawEllipse);
BUILTIN(F_ActionDrawEllipseGradient);
BUILTIN(F_ActionDrawLine);
BUILTIN(F_ActionDrawArrow);
BUILTIN(F_ActionColor);
BUILTIN(F_ActionFont);
BUILTIN(F_ActionEffect);
// Particles.
BUILTIN(F_ActionPartsystCreate);
BUILTIN(F_ActionPartsystDestroy);
BUILTIN(F_ActionPartsystClear);
BUILTIN(F_ActionParttypeCreateOld);
BUILTIN(F_ActionParttypeCreate);
BUILTIN(F_ActionParttypeColor);
BUILTIN(F_ActionParttypeLife);
BUILTIN(F_ActionParttypeSpeed);
BUILTIN(F_ActionParttypeGravity);
BUILTIN(F_ActionParttypeSecondary);
BUILTIN(F_ActionPartemitCreate);
BUILTIN(F_ActionPartemitDestroy);
BUILTIN(F_ActionPartemitBurst);
BUILTIN(F_ActionPartemitStream);
// Other.
BUILTIN(F_ActionMessage);
BUILTIN(F_ActionShowInfo);
BUILTIN(F_ActionShowVideo);
BUILTIN(F_ActionCdPlay);
BUILTIN(F_ActionCdStop);
BUILTIN(F_ActionCdPause);
BUILTIN(F_ActionCdResume);
BUILTIN(F_ActionCdPresent);
BUILTIN(F_ActionCdPlaying);
BUILTIN(F_ActionSetCursor);
BUILTIN(F_ActionWebpage);
BUILTIN(F_ActionFullscreen);
BUILTIN(F_ActionSnapshot);
BUILTIN(F_ActionSetRelative);
BUILTIN(F_ActionObsolete);
