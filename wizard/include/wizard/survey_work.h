// (being written) device work of a wireless page.
#pragma once
