#include "crt/crt.h"
