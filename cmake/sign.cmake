# Signs IN into OUT with osslsigncode, dated with the release's time, so
# that signing the same image with the same RSA key gives the same bytes
# (ECDSA signatures differ every time, and so does a timestamp from a server).
#   cmake -DOSSLSIGNCODE=... -DSOURCE_DIR=... -DCERT=... -DKEY=... [-DOPTIONS=...]
#         -DIN=... -DOUT=... -P sign.cmake
include(${CMAKE_CURRENT_LIST_DIR}/release_facts.cmake)
remover_release_facts(${SOURCE_DIR})
file(REMOVE ${OUT}.unfinished)
get_filename_component(folder ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${OSSLSIGNCODE} sign -certs ${CERT} -key ${KEY} -n remover -h sha256
                        -time ${REMOVER_EPOCH} ${OPTIONS} -in ${IN} -out ${OUT}.unfinished
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "osslsigncode could not sign ${IN}")
endif()
file(RENAME ${OUT}.unfinished ${OUT})
