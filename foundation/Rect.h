#pragma once

#include "platform/Rect.h"
