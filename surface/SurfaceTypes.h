// SurfaceTypes: hands the surface layer's payload operations to the resource layer.
//
// Bitmap resources get a BmpReader loaded from their entry, surface resources a surface from
// createSurfaceObject loaded with Surface::load, palette resources their entries from
// loadPalette. The game root calls registerSurfaceTypes at start-up, after the resource types are
// registered with the object factory; hooks other layers installed (the span-routine sets) stay.
#pragma once

void registerSurfaceTypes();
