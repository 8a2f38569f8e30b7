// Precompiled once for the engine tests: GoogleTest, JSON and the standard library.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include "engine/json.h"
#include "tests/support/json_printer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>
