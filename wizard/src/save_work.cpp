#include "wizard/save_work.h"
