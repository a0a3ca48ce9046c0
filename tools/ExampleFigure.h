#pragma once

// The spine stage's character "figure": a person seen from the side, facing right, whose
// looping one-second animation "walk" swings the legs and arms in opposite phase, bends the
// knees and bobs the hips. Skeleton units: the root stands on the ground under the hips, y up.
#include "Images.h"

#include <string>
#include <utility>
#include <vector>

namespace exampledata {

using testsupport::rgba;

constexpr int kFigureHipHeight = 52;   // the legs' two bones, 26 each, reach the ground
constexpr int kFigureTorsoLength = 34; // leaning 5 degrees forward
constexpr int kFigureHeadSize = 24;    // its middle 10 above the neck

constexpr uint32_t kFigureSkinColour = rgba(236, 196, 158);
constexpr uint32_t kFigureHairColour = rgba(92, 56, 32);
constexpr uint32_t kFigureShirtColour = rgba(40, 96, 200);
constexpr uint32_t kFigureTrousersColour = rgba(64, 64, 80);
constexpr uint32_t kFigureShoeColour = rgba(36, 24, 20);
// The limbs on the far side are drawn at this share of their colours' brightness.
constexpr double kFigureFarShade = 0.7;

// "figure.json", "figure.atlas" and "figure.png", with their contents.
std::vector<std::pair<std::string, std::string>> figureFiles();

} // namespace exampledata
