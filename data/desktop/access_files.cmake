# Makes the access rule and the root helper that carries it for one program folder. The rule runs
# the node checker by its absolute path RV57_VENDOR_NODE; udev splits that command at spaces and
# expands % and $ in it, so a path with any of those (or quotes) is refused here. Included when
# the build is configured (the build tree's helper) and when installing (the installed rule and
# helper: the prefix is known only then).
#
# In: RV57_ACCESS_RULE_IN, RV57_ACCESS_HELPER_IN, RV57_VENDOR_NODE, RV57_VENDOR_HEX,
# RV57_PRODUCT_HEX, RV57_ACCESS_HELPER_OUT and, optionally, RV57_ACCESS_RULE_OUT.

if(NOT RV57_VENDOR_NODE MATCHES "^/[A-Za-z0-9/._+-]+$")
    message(FATAL_ERROR "the access rule cannot run ${RV57_VENDOR_NODE}: udev needs an absolute "
                        "path without spaces, quotes, % or $")
endif()
if(RV57_ACCESS_RULE_OUT)
    configure_file(${RV57_ACCESS_RULE_IN} ${RV57_ACCESS_RULE_OUT} @ONLY)
endif()
file(READ ${RV57_ACCESS_RULE_IN} RV57_ACCESS_RULE_TEXT)
string(CONFIGURE "${RV57_ACCESS_RULE_TEXT}" RV57_ACCESS_RULE_TEXT @ONLY)
string(STRIP "${RV57_ACCESS_RULE_TEXT}" RV57_ACCESS_RULE_TEXT)
configure_file(${RV57_ACCESS_HELPER_IN} ${RV57_ACCESS_HELPER_OUT} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                     WORLD_EXECUTE)
