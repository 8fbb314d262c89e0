#include "wizard/address_work.h"
