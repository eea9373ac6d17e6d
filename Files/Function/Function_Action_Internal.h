// What the files of the Action family share: the built-ins its one table registers, the argument
// readers with the relative flag, and the action particle slots.
#pragma once
#include <cstdint>

#include "Files/Base/Value.h"
#include "Files/Code/Code_Function.h"

class CInstance;

#define ACTION_BUILTIN(name)                                                                                      \
  void name([[maybe_unused]] SValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
            [[maybe_unused]] int32_t argc, [[maybe_unused]] SValue* args)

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
ACTION_BUILTIN(F_ActionMove);
ACTION_BUILTIN(F_ActionSetMotion);
ACTION_BUILTIN(F_ActionSetHSpeed);
ACTION_BUILTIN(F_ActionSetVSpeed);
ACTION_BUILTIN(F_ActionReverseXDir);
ACTION_BUILTIN(F_ActionReverseYDir);
ACTION_BUILTIN(F_ActionSetGravity);
ACTION_BUILTIN(F_ActionSetFriction);
ACTION_BUILTIN(F_ActionMovePoint);
ACTION_BUILTIN(F_ActionMoveTo);
ACTION_BUILTIN(F_ActionMoveStart);
ACTION_BUILTIN(F_ActionMoveRandom);
ACTION_BUILTIN(F_ActionSnap);
ACTION_BUILTIN(F_ActionWrap);
ACTION_BUILTIN(F_ActionMoveContact);
ACTION_BUILTIN(F_ActionBounce);
ACTION_BUILTIN(F_ActionPath);
ACTION_BUILTIN(F_ActionPathEnd);
ACTION_BUILTIN(F_ActionPathPosition);
ACTION_BUILTIN(F_ActionPathSpeed);
ACTION_BUILTIN(F_ActionLinearStep);
ACTION_BUILTIN(F_ActionPotentialStep);
// Instances and sprites.
ACTION_BUILTIN(F_ActionCreateObject);
ACTION_BUILTIN(F_ActionCreateObjectMotion);
ACTION_BUILTIN(F_ActionCreateObjectRandom);
ACTION_BUILTIN(F_ActionChangeObject);
ACTION_BUILTIN(F_ActionKillObject);
ACTION_BUILTIN(F_ActionKillPosition);
ACTION_BUILTIN(F_ActionSetSprite);
ACTION_BUILTIN(F_ActionSpriteSet);
ACTION_BUILTIN(F_ActionSpriteTransform);
ACTION_BUILTIN(F_ActionSpriteColor);
// Sounds, rooms, time and game.
ACTION_BUILTIN(F_ActionSound);
ACTION_BUILTIN(F_ActionEndSound);
ACTION_BUILTIN(F_ActionIfSound);
ACTION_BUILTIN(F_ActionAnotherRoom);
ACTION_BUILTIN(F_ActionCurrentRoom);
ACTION_BUILTIN(F_ActionPreviousRoom);
ACTION_BUILTIN(F_ActionNextRoom);
ACTION_BUILTIN(F_ActionIfPreviousRoom);
ACTION_BUILTIN(F_ActionIfNextRoom);
ACTION_BUILTIN(F_ActionSetAlarm);
ACTION_BUILTIN(F_ActionSleep);
ACTION_BUILTIN(F_ActionSetTimeline);
ACTION_BUILTIN(F_ActionSetTimelinePosition);
ACTION_BUILTIN(F_ActionSetTimelineSpeed);
ACTION_BUILTIN(F_ActionTimelineSet);
ACTION_BUILTIN(F_ActionTimelineStart);
ACTION_BUILTIN(F_ActionTimelinePause);
ACTION_BUILTIN(F_ActionTimelineStop);
ACTION_BUILTIN(F_ActionEndGame);
ACTION_BUILTIN(F_ActionRestartGame);
ACTION_BUILTIN(F_ActionSaveGame);
ACTION_BUILTIN(F_ActionLoadGame);
ACTION_BUILTIN(F_ActionReplaceSprite);
ACTION_BUILTIN(F_ActionReplaceSound);
ACTION_BUILTIN(F_ActionReplaceBackground);
// Tests and control.
ACTION_BUILTIN(F_ActionIf);
ACTION_BUILTIN(F_ActionIfEmpty);
ACTION_BUILTIN(F_ActionIfCollision);
ACTION_BUILTIN(F_ActionIfNumber);
ACTION_BUILTIN(F_ActionIfObject);
ACTION_BUILTIN(F_ActionIfQuestion);
ACTION_BUILTIN(F_ActionIfDice);
ACTION_BUILTIN(F_ActionIfMouse);
ACTION_BUILTIN(F_ActionIfAligned);
ACTION_BUILTIN(F_ActionExecuteScript);
ACTION_BUILTIN(F_ActionInherited);
ACTION_BUILTIN(F_ActionIfVariable);
// Score, lives and health.
ACTION_BUILTIN(F_ActionSetScore);
ACTION_BUILTIN(F_ActionIfScore);
ACTION_BUILTIN(F_ActionDrawScore);
ACTION_BUILTIN(F_ActionSetLife);
ACTION_BUILTIN(F_ActionIfLife);
ACTION_BUILTIN(F_ActionDrawLife);
ACTION_BUILTIN(F_ActionDrawLifeImages);
ACTION_BUILTIN(F_ActionSetHealth);
ACTION_BUILTIN(F_ActionIfHealth);
ACTION_BUILTIN(F_ActionDrawHealth);
ACTION_BUILTIN(F_ActionSetCaption);
ACTION_BUILTIN(F_ActionHighscoreShow);
ACTION_BUILTIN(F_ActionHighscoreClear);
// Drawing.
ACTION_BUILTIN(F_ActionDrawSprite);
ACTION_BUILTIN(F_ActionDrawBackground);
ACTION_BUILTIN(F_ActionDrawText);
ACTION_BUILTIN(F_ActionDrawTextTransformed);
ACTION_BUILTIN(F_ActionDrawVariable);
ACTION_BUILTIN(F_ActionDrawRectangle);
ACTION_BUILTIN(F_ActionDrawGradientHor);
ACTION_BUILTIN(F_ActionDrawGradientVert);
ACTION_BUILTIN(F_ActionDrawEllipse);
ACTION_BUILTIN(F_ActionDrawEllipseGradient);
ACTION_BUILTIN(F_ActionDrawLine);
ACTION_BUILTIN(F_ActionDrawArrow);
ACTION_BUILTIN(F_ActionColor);
ACTION_BUILTIN(F_ActionFont);
ACTION_BUILTIN(F_ActionEffect);
// Particles.
ACTION_BUILTIN(F_ActionPartsystCreate);
ACTION_BUILTIN(F_ActionPartsystDestroy);
ACTION_BUILTIN(F_ActionPartsystClear);
ACTION_BUILTIN(F_ActionParttypeCreateOld);
ACTION_BUILTIN(F_ActionParttypeCreate);
ACTION_BUILTIN(F_ActionParttypeColor);
ACTION_BUILTIN(F_ActionParttypeLife);
ACTION_BUILTIN(F_ActionParttypeSpeed);
ACTION_BUILTIN(F_ActionParttypeGravity);
ACTION_BUILTIN(F_ActionParttypeSecondary);
ACTION_BUILTIN(F_ActionPartemitCreate);
ACTION_BUILTIN(F_ActionPartemitDestroy);
ACTION_BUILTIN(F_ActionPartemitBurst);
ACTION_BUILTIN(F_ActionPartemitStream);
// Other.
ACTION_BUILTIN(F_ActionMessage);
ACTION_BUILTIN(F_ActionShowInfo);
ACTION_BUILTIN(F_ActionShowVideo);
ACTION_BUILTIN(F_ActionCdPlay);
ACTION_BUILTIN(F_ActionCdStop);
ACTION_BUILTIN(F_ActionCdPause);
ACTION_BUILTIN(F_ActionCdResume);
ACTION_BUILTIN(F_ActionCdPresent);
ACTION_BUILTIN(F_ActionCdPlaying);
ACTION_BUILTIN(F_ActionSetCursor);
ACTION_BUILTIN(F_ActionWebpage);
ACTION_BUILTIN(F_ActionFullscreen);
ACTION_BUILTIN(F_ActionSnapshot);
ACTION_BUILTIN(F_ActionSetRelative);
ACTION_BUILTIN(F_ActionObsolete);
