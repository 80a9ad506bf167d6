// What the host processor offers beyond the base instruction set the build targets. Routines
// with a wider body built under a target attribute ask here once and pick the body at run time.
// (No ifunc resolver: it runs before main, before a sanitizer's runtime is ready.)
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define QV_HAS_AVX2_BODIES 1
#else
#define QV_HAS_AVX2_BODIES 0
#endif

// True when AVX2 bodies may run; asked of the processor once.
inline bool processorHasAvx2()
{
#if QV_HAS_AVX2_BODIES
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}
