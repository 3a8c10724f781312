# Sourced by scripts/testbed start. A certificate authority made for this bed only, trusted
# by the Wine prefix's machine root store, and a certificate for "localhost" that it signed:
# the update tests' local HTTPS server presents it. Nothing of it is kept outside the bed.
ca_dir="$dir/update-ca"
mkdir -p "$ca_dir"
(
  cd "$ca_dir"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Zelmot test bed CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout ca.key -out ca.pem >/dev/null 2>&1
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr >/dev/null 2>&1
  printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature,keyEncipherment" \
    "extendedKeyUsage=serverAuth" "subjectAltName=DNS:localhost" >server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
    -out server.pem >/dev/null 2>&1
  rm -f ca.key server.csr server.ext ca.srl
  openssl x509 -in ca.pem -outform DER -out ca.der
) || return 1
# The store keeps a certificate as a serialized property list under its SHA-1 thumbprint:
# property 32 (the encoded certificate), a reserved 1, the length, then the DER bytes.
ca_thumb=$(openssl x509 -in "$ca_dir/ca.der" -inform DER -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
ca_blob=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(); print((struct.pack("<III",32,1,len(d))+d).hex())' \
  "$ca_dir/ca.der")
wine reg add "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$ca_thumb" /v Blob /t REG_BINARY \
  /d "$ca_blob" /f >"$dir/update-ca.log" 2>&1 || return 1
wineserver -w
