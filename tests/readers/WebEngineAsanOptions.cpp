// The web engine frees some objects of its own through a sized delete of
// another type; AddressSanitizer would stop every browser test on it. The
// environment's ASAN_OPTIONS still override this default.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
