// Global allocation operators; served by the memory pool unless VN_SYSTEM_ALLOCATOR.
