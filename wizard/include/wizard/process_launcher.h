// Starting outside programs (the port tool): the shared starters of
// appkit, QProcessStarter for the program and RecordingStarter for tests.
#pragma once

#include <appkit/program_starter.h>
#include <appkit/qprocess_starter.h>


using appkit::RecordingStarter;
