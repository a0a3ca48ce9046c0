#pragma once

#include "TileInfo.h"

#include <cstdint>

// The image that one layer of a map cell shows, if any.
struct CellImage {
    uint8_t library = 0;
    // The image number minus 1.
    uint16_t image = 0;
    uint8_t frames = 0;
};

// Backgrounds lie only at cells of even column and row: elsewhere layer 0 shows nothing.
inline bool CellMayShowImage(int layer, int32_t x, int32_t y) {
    return layer != 0 || ((x | y) & 1) == 0;
}

// Layer 0 shows BkImg at even columns and rows only, layer 1 MidImg, layer 2 FrImg (plus the
// frame offset of an open door; never from library 19). tilesArea and smTilesArea are the
// cell's area bytes as the map's version gives them. False when the layer shows nothing there.
bool CellImageOf(int layer, int32_t x, int32_t y, const TileInfo& cell, uint8_t tilesArea,
                 uint8_t smTilesArea, CellImage& out);
