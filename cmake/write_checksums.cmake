# Run by cpack after it packs: SHA256SUMS beside the packages, in the format
# that sha256sum -c reads. The packages are still in cpack's staging folder
# here; their names are the same where they end up.
set(sums "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(SHA256 ${package} hash)
    get_filename_component(name ${package} NAME)
    string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
