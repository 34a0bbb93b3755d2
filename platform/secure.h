// Wiping secrets from memory in a way the compiler cannot drop.
#pragma once
#include <cstddef>

void SecureZero(void* data, size_t size);
