#include "services/push.h"
