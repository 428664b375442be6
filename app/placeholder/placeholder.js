// The placeholder page of the shell until the front end is embedded: it sets
// the two start-up marks and says what the host offers.
performance.mark('vmr-script-start');
document.addEventListener('DOMContentLoaded', function () {
  var boot = window.__VMR_BOOTSTRAP__ || {};
  var caps = Array.isArray(boot.capabilities) ? boot.capabilities.length : 0;
  var status = document.getElementById('status');
  if (status) status.setAttribute('data-capabilities', String(caps));
  performance.mark('vmr-ui-built');
});
