#pragma once
// The whole JSON library: values, reader, writers, record and enumeration mapping.

#include "json/build.hpp"
#include "json/error.hpp"
#include "json/parse.hpp"
#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
