#pragma once

// The program's name and version, as the title bar and the About box show them.
inline constexpr char kProgramName[] = "Quillora";
inline constexpr char kVersionMajor[] = "2";
inline constexpr char kVersionMinor[] = "00";
