# The source folders of the library, in layering order, and the ones a build takes.
# While one layer is being worked on, a build can be limited to some of them, e.g.
# -DKIV_FOLDERS="platform/rtl;platform/classes"; empty means all.
set(KIV_ALL_FOLDERS
    platform/rtl platform/classes platform/graphics platform/db platform/printer platform/forms platform/widgets
    resources util values output drawing printing export engine controls preview library)
set(KIV_FOLDERS "" CACHE STRING "Source folders that are built (empty: all)")
if(KIV_FOLDERS)
  set(KIV_BUILD_FOLDERS ${KIV_FOLDERS})
else()
  set(KIV_BUILD_FOLDERS ${KIV_ALL_FOLDERS})
endif()
