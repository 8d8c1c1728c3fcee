#pragma once

// The large-page advice moved to src/memory; this name stays only while a file still includes it here.
#include "memory/large_pages.h"
