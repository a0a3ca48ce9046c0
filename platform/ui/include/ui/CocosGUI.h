#pragma once

// The engine's widgets.
#include "ui/UIWidget.h"
