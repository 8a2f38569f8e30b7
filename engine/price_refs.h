#pragma once

// The price references, the input of one pricing run and its result, for callers that use them all.
#include "engine/article_ref.h"
#include "engine/color_ref.h"
#include "engine/glass_ref.h"
#include "engine/norm_rule.h"
#include "engine/price_line.h"
#include "engine/price_mode.h"
#include "engine/pricing_input.h"
#include "engine/quote1.h"
#include "engine/system_ref.h"
#include "engine/unit.h"
