#pragma once

#include "CCData.h"
#include "TileInfo.h"
#include "mapData2D.h"

#include <cstdint>

// A tile-map file held whole in memory: a 52-byte header, then one TileInfo per cell, column by
// column. Cells are read and changed in place; a cell pointer stays valid until the next LoadData.
class mapData2DTile : public mapData2D {
public:
    static constexpr int kHeaderSize = 52;

    static mapData2DTile* Create();

    // Reads the file through the engine's file layer; false, leaving no map, for a missing file
    // or one of kHeaderSize bytes or less.
    bool LoadData(const char* path);

    // Null without a map, outside the declared columns and rows, or when the file lacks the
    // cell's whole record.
    TileInfo* GetTileInfo(unsigned x, unsigned y);

    // 1 outside the map, on a closed door, or where bit 15 of BkImg or FrImg is set.
    int isObstacle(int x, int y) override;
    // Reads the cell records in place, stepping a whole column from one cell to the next.
    void getObstacleRow(int x, int y, int count, bool* blocked) override;
    int isCover(int, int) override { return 0; }
    int getMapDataRows() override;
    int getMapDataCols() override;
    // The header's version byte, signed; 0 without a map.
    int getVersion() const;

    // The cell's area bytes on maps of version 2 or 6; 0 otherwise and for a null cell.
    uint8_t GetTilesArea(const TileInfo* cell) const;
    uint8_t GetSmTilesArea(const TileInfo* cell) const;

    // Cell fields by coordinates; 0 where there is no cell. The image numbers lose bit 15.
    uint16_t GetBkImgIdx(int x, int y) {
        return static_cast<uint16_t>(cellOrBlank(x, y).BkImg & ~TileInfo::kObstacleBit);
    }
    uint16_t GetMidImgIdx(int x, int y) { return cellOrBlank(x, y).MidImg; }
    uint16_t GetFrImgIdx(int x, int y) {
        return static_cast<uint16_t>(cellOrBlank(x, y).FrImg & ~TileInfo::kObstacleBit);
    }
    uint8_t GetDoorIndex(int x, int y) { return cellOrBlank(x, y).DoorIndex; }
    uint8_t GetDoorOffset(int x, int y) { return cellOrBlank(x, y).DoorOffset; }
    uint8_t GetAniFrame(int x, int y) { return cellOrBlank(x, y).AniFrame; }
    uint8_t GetAniTick(int x, int y) { return cellOrBlank(x, y).AniTick; }
    uint8_t GetObjArea(int x, int y) { return cellOrBlank(x, y).Area; }
    uint8_t GetLight(int x, int y) { return cellOrBlank(x, y).Light; }
    uint8_t GetTilesArea(int x, int y);
    uint8_t GetSmTilesArea(int x, int y);

    // A non-zero flag sets bit 15 of BkImg and FrImg, zero clears both; nothing without a cell.
    void setObstacle(int x, int y, uint8_t flag);
    void setDoorOffset(int x, int y, uint8_t value);
    void setCover(int, int, uint8_t) {}

private:
    mapData2DTile() = default;

    // The cell at (x, y) for non-negative coordinates, else null.
    TileInfo* cellAt(int x, int y);
    // A closed door, or bit 15 of BkImg or FrImg.
    static bool blocks(const TileInfo& cell);
    // The cell, or a record of zeros where there is none.
    const TileInfo& cellOrBlank(int x, int y);
    bool hasAreaBytes() const;
    // Bytes of one cell record for the map's version.
    uint64_t cellSize() const;

    cocos2d::Data data;
    const unsigned char* header = nullptr;
};
