#include "wizard/survey_work.h"
