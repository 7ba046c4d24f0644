#pragma once
#include <cstdint>
#include <cstdio>

// Counts that files store for lists where a count of 0 or less means "keep
// what the record has" (key states, command parameters): reads the int32
// count into n; a positive count is accepted only when the bytes left can
// hold n elements of bytesEach bytes. 1 on success (also for n <= 0), 0 with
// the reason logged otherwise.
int ReadKeepOrCount(std::FILE* file, int32_t& n, int bytesEach);
