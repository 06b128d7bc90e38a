#include "test_device.h"
