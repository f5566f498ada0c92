// the product reaching into the tests
#include "tests/support/helpers.h"
#include <nlohmann/json.hpp>
