/* SPDX-License-Identifier: MIT
 *
 * Preloaded into the UI tests of the sanitizer build only. Mesa's software
 * rasteriser (dri/swrast_dri.so) is unloaded when the last GL display goes;
 * blocks it allocated stay referenced from its own globals, which vanish with
 * it, so LeakSanitizer reports them as leaks from "<unknown module>" and no
 * suppression can match a module that is gone. Keeping the DRI drivers loaded
 * keeps those references visible; every other library unloads as usual.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

int dlclose(void *handle)
{
    static int (*realDlclose)(void *);
    struct link_map *map = NULL;
    if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name
        && strstr(map->l_name, "/dri/"))
        return 0;
    if (!realDlclose)
        realDlclose = (int (*)(void *))dlsym(RTLD_NEXT, "dlclose");
    return realDlclose(handle);
}
