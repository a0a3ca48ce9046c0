#pragma once

// The engine's widgets.
#include "ui/UIText.h"
#include "ui/UIWidget.h"
