#pragma once
// The staged service and its client for the GoogleTest integration tests.
#include <gtest/gtest.h>

#include "tests/support/ServiceClient.h"
#include "tests/support/StagedService.h"
