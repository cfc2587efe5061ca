#pragma once
// The servo the simulator offers when nothing else is asked for: a FamilyA
// servo named "SVA-1509", produced 2021/3/7, version bytes 1, 14, 5, whose
// settings differ from the editor's start values in nearly every control.

#include "sim/servo_memory.h"

namespace ps::sim {

// Current settings: PPM 900~2100 us, angle 120, neutral +6, damping 220,
// PWM 200, sensitivity High, soft start, inversion (with its companion bit),
// lost signal Keep Position, overload protection on with the levels
// 153/14, 102/49, 74/102 (60.0 % 1.5 s, 40.0 % 5.0 s, 29.0 % 10.5 s).
ServoBlock demoServoBlock();
// What the factory default restores: PPM 500~2500 us, angle 100, neutral 0,
// damping 300, PWM 255, sensitivity High, no mode flag, same name and date.
ServoBlock demoFactoryBlock();

}  // namespace ps::sim
