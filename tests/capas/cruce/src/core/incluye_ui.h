#include "ui/toast.h"
