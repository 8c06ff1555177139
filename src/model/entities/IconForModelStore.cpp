#include "model/entities/IconForModelStore.h"
