#pragma once

// Paths of the files embedded in the program (Qt resource system); lookup is by path.
namespace orv::resources {

inline constexpr char kInterFont[] = ":/fonts/Inter.var.ttf";
// The application icon among the icons (ui::Icon::artwork).
inline constexpr char kAppIconName[] = "app";
// Built from data-src/ at build time; the formats are described by resources/datagen/.
inline constexpr char kVehicleFile[] = ":/data/vehicles.json";
inline constexpr char kImmoBrandFile[] = ":/data/immo-brands.json";
// The message catalogues (en.json, it.json, labels.json) live in this folder.
inline constexpr char kCatalogueFolder[] = ":/i18n";

// Links the embedded files into the program; call once before looking any of them up.
void initialise();

} // namespace orv::resources
