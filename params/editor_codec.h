#pragma once
// Decoding a parameter block into the editor and encoding the editor into a
// block, per servo family. The decoders set the controls through the model's
// setters, so the change and click handlers run exactly as they do when the
// window's controls are set; the encoders change only the bytes and bits
// they own and leave every other byte of the block as the caller passed it
// (so WRITE passes the servo's own block, SAVE the shared block buffer).

#include <cstdint>

#include "params/editor_state.h"

namespace ps::params {

// Decode the first family's fields of `block` (95 bytes, only read) into the
// first family's page of `editor`. Values outside a track bar's range are
// limited by the bar; spin edit values are not limited.
void ShowParamsFamilyA(EditorState& editor, const std::uint8_t* block);

// Decode the second family's fields (inversion, PWM power, ProPTL time).
void ShowParamsFamilyB(EditorState& editor, const std::uint8_t* block);

// Encode the first family's page into `block` (95 bytes, read and changed in
// place): band flags and limits, angle, inversion, overload protection,
// lost-signal action, neutral, sensitivity, the four PWM/damping sets.
// Several bits depend on the block's previous content: invertCompanion is
// toggled only when invert changes, the band flag of the other mode is kept,
// and the overload levels are kept while protection is off.
void CollectParamsFamilyA(const EditorState& editor, std::uint8_t* block);

// Encode the second family's page: inversion (same rule), pwmPower,
// proPtlTime. Nothing else is written.
void CollectParamsFamilyB(const EditorState& editor, std::uint8_t* block);

}  // namespace ps::params
