#pragma once

// Paths of the files embedded in the program (Qt resource system); lookup is by path.
namespace orv::resources {

inline constexpr char kInterFont[] = ":/fonts/Inter.var.ttf";
inline constexpr char kAppIcon[] = ":/icons/app.svg";

// Links the embedded files into the program; call once before looking any of them up.
void initialise();

} // namespace orv::resources
