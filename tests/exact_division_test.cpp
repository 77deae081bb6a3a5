#include "core/exact_division.h"

#include <gtest/gtest.h>
