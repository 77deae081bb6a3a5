#include "core/signed_digits.h"

#include <gtest/gtest.h>
