// (being written)
#include "wizard_fixture.h"
