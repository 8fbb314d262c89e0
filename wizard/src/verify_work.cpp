#include "wizard/verify_work.h"
