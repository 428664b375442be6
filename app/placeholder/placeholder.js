// The placeholder page of the shell until the front end is embedded: it sets
// the two start-up marks and says how many host operations the bootstrap
// object offered when this, the page's first script, started.
performance.mark('vmr-script-start');
var vmrBootstrap = window.__VMR_BOOTSTRAP__;
var vmrCapabilities = vmrBootstrap && Array.isArray(vmrBootstrap.capabilities) ? vmrBootstrap.capabilities.length : 0;
document.addEventListener('DOMContentLoaded', function () {
  var status = document.getElementById('status');
  if (status) status.setAttribute('data-capabilities', String(vmrCapabilities));
  performance.mark('vmr-ui-built');
});
