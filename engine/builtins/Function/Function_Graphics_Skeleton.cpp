// The skeleton built-ins: animations, skins, attachments and bones of the calling instance's skeleton,
// and drawing poses of skeleton sprites.
#include <cmath>
#include <string>

#include "engine/assets/Sprite/SkeletonAnimation_Class.h"
#include "engine/core/Base/Convert.h"
#include "engine/code/Code_ErrorReport.h"
#include "engine/builtins/Function/Function_Graphics_Internal.h"
#include "engine/world/Object/Instance.h"
#include "engine/assets/Sprite/Sprite_Class.h"
#include "engine/assets/Sprite/Sprite_Table.h"

using namespace gfxargs;

namespace {

// A name argument: the text of a string, null for any other kind.
const char* nameArg(const SValue* args, int32_t i) {
  // The pointer is the one stored in the argument, not a copy, so it must not be kept beyond the
  // life of that value.
  return Value_Kind(&args[i]) == KIND_STRING ? args[i].value.text : nullptr;
}

bool isText(const SValue* args, int32_t i) { return Value_Kind(&args[i]) == KIND_STRING; }

// Folds two cases into one null: a call without an instance and an instance without a skeleton.
CSkeletonInstance* skeletonOf(CInstance* self) { return self ? self->GetSkeleton() : nullptr; }

// Returns void like the handlers themselves, which lets them report and leave in one statement
// with return error(...).
void error(const char* text) { Error_ShowRuntime(text, false); }

void setText(SValue& result, const std::string& text) { Value_SetString(&result, text.c_str()); }

// The skeleton sprite of a sprite argument, or null.
const CSkeletonSprite* skeletonSprite(const SValue* args, int32_t i) {
  // The sprite number is rounded here, so 2.6 looks up sprite 3.
  const CSprite* s = Sprite_Get(Int(args, i));
  // The kind alone is not enough: the skeleton pointer is tested too, so callers can use a
  // non-null result without further checks.
  return s && s->kind == 2 && s->skeleton ? s->skeleton : nullptr;
}

}  // namespace

BUILTIN(F_SkeletonAnimationSet) {
  // The count is tested before the type, because the type test reads args[0].
  if (argc != 1) return error("skeleton_animation_set: Illegal argument count");
  if (!isText(args, 0)) return error("skeleton_animation_set: Illegal argument type");
  CSkeletonInstance* s = skeletonOf(self);
  // The setters that return a status use -1 for no skeleton. The error paths above return without
  // writing result.
  if (!s) return Value_SetReal(&result, -1);
  s->SetAnimation(nameArg(args, 0));
  // Restarts the instance's image_index along with the new animation. Reading self needs no test
  // here, since a non-null skeleton proves that self is non-null.
  self->image_index = 0;
  // 1 says that the request reached a skeleton. SetAnimation gives no answer that is looked at
  // here, so it does not show that the name was found.
  Value_SetReal(&result, 1);
}

BUILTIN(F_SkeletonAnimationGet) {
  CSkeletonInstance* s = skeletonOf(self);
  // Reads index 0, the first one that the _ext form can also ask for.
  setText(result, s ? s->GetAnimationName(0) : std::string());
}

BUILTIN(F_SkeletonAnimationGetExt) {
  CSkeletonInstance* s = skeletonOf(self);
  // The order of the tests matters: argc is checked before Int reads args[0]. A missing argument
  // gives an empty string and no error.
  setText(result, s && argc >= 1 ? s->GetAnimationName(Int(args, 0)) : std::string());
}

BUILTIN(F_SkeletonAnimationSetExt) {
  if (argc != 2) return error("skeleton_animation_set: Illegal argument count");
  // The second argument must be a real, because it is rounded to an integer below.
  if (!isText(args, 0) || Value_Kind(&args[1]) != KIND_REAL)
    return error("skeleton_animation_set_ext: Illegal argument type");
  CSkeletonInstance* s = skeletonOf(self);
  if (!s) return Value_SetReal(&result, -1);
  // Unlike skeleton_animation_set, this leaves the instance's image_index as it was.
  s->SetAnimationExt(nameArg(args, 0), Int(args, 1));
  Value_SetReal(&result, 1);
}

BUILTIN(F_SkeletonAnimationMix) {
  if (argc != 3) return error("skeleton_animation_mix: Illegal argument count");
  CSkeletonInstance* s = skeletonOf(self);
  if (!s) return Value_SetReal(&result, -1);
  // The argument types are not tested first, so a name that is not a string arrives as null, and
  // the mix value is read in single precision.
  s->SetAnimationMix(nameArg(args, 0), nameArg(args, 1), Single(args, 2));
  Value_SetReal(&result, 1);
}

BUILTIN(F_SkeletonSkinSet) {
  if (argc != 1) return error("skeleton_skin_set: Illegal argument count");
  if (!isText(args, 0)) return error("skeleton_skin_set: Illegal argument type");
  CSkeletonInstance* s = skeletonOf(self);
  if (!s) return Value_SetReal(&result, -1);
  s->SetSkin(nameArg(args, 0));
  Value_SetReal(&result, 1);
}

BUILTIN(F_SkeletonSkinGet) {
  CSkeletonInstance* s = skeletonOf(self);
  setText(result, s ? s->GetSkinName() : std::string());
}

BUILTIN(F_SkeletonAttachmentSet) {
  if (argc != 2) return error("skeleton_attachment_set: Illegal argument count");
  // The kind is kept because it is needed twice: to validate the argument and to choose how it is
  // read below.
  uint32_t kind = Value_Kind(&args[1]);
  if (!isText(args, 0) || (kind != KIND_STRING && kind != KIND_REAL))
    return error("skeleton_attachment_set: Illegal argument type");
  CSkeletonInstance* s = skeletonOf(self);
  if (!s) return Value_SetReal(&result, -1);
  // Holds the text when the argument is a string. For a real it is null at this point and is
  // replaced below.
  const char* attachment = nameArg(args, 1);
  if (kind == KIND_REAL) {
    int32_t sprite = Int(args, 1);
    // A real names a sprite, whose name then serves as the attachment name. The existence test
    // comes before the lookup, and a number without a sprite passes null on to SetAttachment.
    attachment = Sprite_Exists(sprite) ? Sprite_GetName(sprite) : nullptr;
  }
  s->SetAttachment(nameArg(args, 0), attachment);
  Value_SetReal(&result, 1);
}

BUILTIN(F_SkeletonAttachmentGet) {
  CSkeletonInstance* s = skeletonOf(self);
  // argc is tested before the slot name is read, so a call without arguments yields an empty
  // string.
  setText(result, s && argc >= 1 ? s->GetAttachmentName(nameArg(args, 0)) : std::string());
}

BUILTIN(F_SkeletonAttachmentCreate) {
  if (argc != 8) return error("skeleton_attachment_create: Illegal argument count");
  CSkeletonInstance* s = skeletonOf(self);
  if (!s) return Value_SetReal(&result, -1);
  int32_t sprite = Int(args, 1), frame = Int(args, 2);
  // An unknown sprite or a negative frame skips the creation without a message. The 1 below is
  // returned either way, so it reports that there is a skeleton, not that something was created.
  if (Sprite_Exists(sprite) && frame >= 0)
    s->CreateAttachment(nameArg(args, 0), sprite, frame, Single(args, 3), Single(args, 4), Single(args, 5),
                        Single(args, 6), Single(args, 7));
  Value_SetReal(&result, 1);
}

BUILTIN(F_SkeletonCollisionDrawSet) {
  if (argc != 1) return error("skeleton_collision_draw_set: Illegal argument count");
  if (Value_Kind(&args[0]) != KIND_REAL) return error("skeleton_collision_draw_set: Illegal argument type");
  // The comparison is strict and made on the double: 0.5 turns the drawing off and 0.51 turns it
  // on. An instance without a skeleton is passed over in silence.
  if (CSkeletonInstance* s = skeletonOf(self)) s->drawCollision = Real(args, 0) > 0.5;
}

BUILTIN(F_SkeletonBoneDataGet) {
  if (argc != 2) return error("skeleton_bone_data_get: Illegal argument count");
  // Nothing goes to result in the four bone built-ins. The bone name and the rounded second
  // argument are all that the skeleton receives.
  if (CSkeletonInstance* s = skeletonOf(self)) s->GetBoneData(nameArg(args, 0), Int(args, 1));
}

BUILTIN(F_SkeletonBoneDataSet) {
  if (argc != 2) return error("skeleton_bone_data_set: Illegal argument count");
  if (CSkeletonInstance* s = skeletonOf(self)) s->SetBoneData(nameArg(args, 0), Int(args, 1));
}

BUILTIN(F_SkeletonBoneStateGet) {
  if (argc != 2) return error("skeleton_bone_data_get: Illegal argument count");
  // Same argument layout as the bone data call, but asks for the bone's state.
  if (CSkeletonInstance* s = skeletonOf(self)) s->GetBoneState(nameArg(args, 0), Int(args, 1));
}

BUILTIN(F_SkeletonBoneStateSet) {
  if (argc != 2) return error("skeleton_bone_data_set: Illegal argument count");
  if (CSkeletonInstance* s = skeletonOf(self)) s->SetBoneState(nameArg(args, 0), Int(args, 1));
}

BUILTIN(F_DrawSkeleton) {
  // The exact count covers the highest index read below, which is 10.
  if (argc != 11) return error("draw_skeleton: Illegal argument count");
  // The pose comes from the sprite and the arguments alone, so no calling instance is needed. A
  // sprite that is missing or of another kind draws nothing and reports nothing.
  if (const CSkeletonSprite* k = skeletonSprite(args, 0))
    k->DrawPose(nameArg(args, 1), nameArg(args, 2), Int(args, 3), Single(args, 4), Single(args, 5), Single(args, 6),
                Single(args, 7), Single(args, 8), Colour(args, 9), Single(args, 10));
}

BUILTIN(F_DrawSkeletonCollision) {
  if (argc != 9) return error("draw_skeleton_collision: Illegal argument count");
  // One name is read where draw_skeleton reads two, so the integer and the floats after it start
  // one index earlier.
  if (const CSkeletonSprite* k = skeletonSprite(args, 0))
    k->DrawCollisionPose(nameArg(args, 1), Int(args, 2), Single(args, 3), Single(args, 4), Single(args, 5),
                         Single(args, 6), Single(args, 7));
}
