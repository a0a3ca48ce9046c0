#pragma once

// GL types and constants. The engine calls GL through pointers it loads from the context, so no
// prototypes are declared here.
#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES2/gl2.h>
