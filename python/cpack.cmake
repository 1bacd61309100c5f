# The python3-pcd8544 Debian package: the pcd8544 package for the system's
# Python 3, with the module's GPIO backend inside. Included by
# packaging/CMakeLists.txt before CPack, where the module is built.
list(APPEND CPACK_COMPONENTS_ALL python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-pcd8544)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)

string(REGEX MATCH "^[0-9]+\\.[0-9]+" _py ${PCD8544_PYTHON_VERSION})
string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\2" _py_minor ${_py})
math(EXPR _py_next "${_py_minor} + 1")
set(_python_depends "python3 (>= ${_py}), python3 (<< 3.${_py_next}), libc6 (>= 2.34), libstdc++6 (>= 12)")
if(PCD8544_PYTHON_BACKEND STREQUAL "gpiod")
  if(PCD8544_LIBGPIOD_API EQUAL 1)
    string(APPEND _python_depends ", libgpiod2 (>= 1.6)")
  else()
    string(APPEND _python_depends ", libgpiod3")
  endif()
  set(_python_backend "the Raspberry Pi's GPIO through libgpiod (the 40-pin header in wiringPi
pin numbers)")
elseif(PCD8544_PYTHON_BACKEND STREQUAL "wiringpi")
  string(APPEND _python_depends ", wiringpi")
  set(_python_backend "the system's libwiringPi")
else()
  string(APPEND _python_depends ", libpng16-16")
  set(_python_backend "an emulated panel (pcd8544.emulator), not GPIO")
endif()
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS ${_python_depends})
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-pil)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-numpy, python3-luma.core")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/postinst
    ${CMAKE_CURRENT_LIST_DIR}/debian/prerm)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "Python 3 driver for PCD8544 (Nokia 5110) LCD panels
The pcd8544 package draws text, lines, rectangles, circles, bitmaps and
Pillow images into an 84x48 frame buffer (writable as a memoryview or numpy
array) and sends it to the panel over five GPIO pins, with the compiled
driver of pcd8544_rpi. Built for ${_deb_arch}; this build drives
${_python_backend}.")
