#pragma once

// The engine's widgets.
#include "ui/UIRichText.h"
#include "ui/UIText.h"
#include "ui/UIWebView.h"
#include "ui/UIWidget.h"
